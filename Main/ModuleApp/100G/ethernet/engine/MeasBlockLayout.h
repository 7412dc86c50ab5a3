// The layouts of the Ethernet module's measurement blocks and data items:
// the block ids and sizes, the items of each block (which item sits at
// which offset, in which form, with how many places), the words of the
// status, GARP, ping, resolve and MDIO blocks and the capture memory reply.
// The engine's readers (TMeasData100G, TArpData, TCaptureManager) and the
// unit emulator's Ethernet block writers walk these tables, so a block is
// laid out here only; the MDIO record is the framework's
// (framework/MdioBlock.h, read by the framework's MDIO dialog). Words are in
// the module's byte order unless said otherwise. Header-only, depending on
// nothing but the framework's header-only layouts.
#pragma once

#include "framework/MdioBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ethernet
{

// ---- Measurement items ------------------------------------------------------------------

// The numbers are stored in settings files: keep them.
enum TCounterIndex : std::uint8_t {
    ciInvalidSh,
    ciAlignMarker,
    ciBipErr,
    ciInvalidBlock,
    ciTxRateBps,
    ciTxRatePerc,
    ciTxGoodBytes,
    ciTxErrorBytes,
    ciTxGoodFrames,
    ciTxErrorFrames,
    ciTxOversize,
    ciTxOverFcs,
    ciTxUndersize,
    ciTxFragment,
    ciTxFcsError,
    ciTxLf,
    ciTxRf,
    ciTxBcastFrames,
    ciTxBcastBytes,
    ciTxMcastFrames,
    ciTxMcastBytes,
    ciTxMplsFrame,
    ciTxMplsOamFrame,
    ciTxDummy1,
    ciTxDummy2,
    ciRxRateBps,
    ciRxRatePerc,
    ciRxGoodBytes,
    ciRxErrorBytes,
    ciTotalFrameLoss,
    ciRxGoodFrames,
    ciRxErrorFrames,
    ciRxOversize,
    ciRxOverFcs,
    ciRxUndersize,
    ciRxFragment,
    ciRxFcsError,
    ciPrbsBitCount,
    ciPatSyncLoss,
    ciRxLF,
    ciRxRF,
    ciRxBcastFrames,
    ciRxBcastBytes,
    ciRxMcastFrames,
    ciRxMcastBytes,
    ciRxMplsFrame,
    ciRxMplsOamFrame,
    ciRxDummy1,
    ciRxDummy2,
    ciErrorSignals,
    ciPauseFrame,
    ciTriggerCond,
    ciPrbsBitDenom,
    ciPrbsBitRate,
    ciTxPBB,
    ciTxArpRequest,
    ciTxArpReply,
    ciTxPingRequest,
    ciTxPingReply,
    ciTxV6NS,
    ciTxV6NA,
    ciTxV6PingRequest,
    ciTxV6PingReply,
    ciRxPBB,
    ciRxArpRequest,
    ciRxArpReply,
    ciRxPingRequest,
    ciRxPingReply,
    ciRxV6NS,
    ciRxV6NA,
    ciRxV6PingRequest,
    ciRxV6PingReply,
    ciInvalidShDenom,
    ciAlignMarkerDenom,
    ciBipErrDenom,
    ciInvalidBlockDenom,
    ciInvalidShRate,
    ciAlignMarkerRate,
    ciBipErrRate,
    ciInvalidBlockRate,
    ciTxFrameDist,
    ciRxFrameDist,
    ciTxGapDist,
    ciRxGapDist,
    ciTxTestFrame,
    ciRxTestFrame,
    ciTxTestBps,
    ciRxTestBps,
    ciTxTestBytes,
    ciRxTestBytes,
    ciSequenceErr,
    ciLatencyCur,
    ciLatencyMax,
    ciLatencyMin,
    ciTxTestFrameOther,
    ciRxTestFrameOther,
    ciTxTestBpsOther,
    ciRxTestBpsOther,
    ciTxTestBytesOther,
    ciRxTestBytesOther,
    ciLatencyCurOther,
    ciLatencyMaxOther,
    ciLatencyMinOther
};
constexpr int kCounterCount = 103;

enum TMonitorIndex : std::uint8_t {
    miMarkerMap,
    miRelSkew,
    miTimeStampHH,
    miTimeStampMM,
    miTimeStampSS,
    miTimeStampMS,
    miTimeStampUS,
    miTimeStampNS,
    miTxFrequency,
    miTxFrequencyDiff,
    miTxDuration
};
constexpr int kMonitorCount = 11;

enum TStatusIndex : std::uint8_t {
    siShLock,
    siAmLock,
    siStability,
    siLinkStatus,
    siHiBer,
    siAlignment,
    siCaptureTrigger,
    siCapture,
    siReply,
    siGArp,
    siResolve,
    siPing
};
constexpr int kStatusCount = 12;

// Places of the items with more than one: lanes, frame-size and gap-size
// buckets, flows.
constexpr int kLanePlaces = 20;
constexpr int kBucketPlaces = 8;
constexpr int kFlowPlaces = 16;

// The latencies (91-93 and 100-102) are time items; every other counter a
// count.
constexpr bool IsTimeCounter(int counter)
{
    return (counter >= ciLatencyCur && counter <= ciLatencyMin) ||
           (counter >= ciLatencyCurOther && counter <= ciLatencyMinOther);
}
// The test-frame part of the counter blocks (84-102), not stored with Frame
// BERT on.
constexpr bool IsTestFrameCounter(int counter)
{
    return counter >= ciTxTestFrame && counter <= ciLatencyMinOther;
}

// ---- Item forms ------------------------------------------------------------------------

// A count or time item: a flag byte (bit 0 valid, bit 1 overflow), then 64
// bits; a short item: the flag byte, then 32 bits. A time item's bit fields
// are nanoseconds, microseconds, milliseconds (10 bits each), seconds,
// minutes (6 bits each), then the sign (1 positive).
enum TBlockItemForm : std::uint8_t { bfCount, bfTime, bfShort };
constexpr std::size_t kItemSize = 9;
constexpr std::size_t kShortItemSize = 5;
constexpr std::size_t ItemSize(TBlockItemForm form)
{
    return form == bfShort ? kShortItemSize : kItemSize;
}

// `Places` items of one item at consecutive places from byte `At`.
struct TBlockRun {
    std::size_t At;
    std::uint8_t Item; // a TCounterIndex or TMonitorIndex
    std::uint8_t Places;
    TBlockItemForm Form;
};

// ---- Blocks ------------------------------------------------------------------------------

constexpr std::uint32_t kBlockCurrentCounters = 0x3000;
constexpr std::uint32_t kBlockAccumCounters = 0x3001;
constexpr std::uint32_t kBlockMonitors = 0x3100;
constexpr std::uint32_t kBlockStatuses = 0x3200;
constexpr std::uint32_t kBlockGarp = 0x3300;
constexpr std::uint32_t kBlockPing = 0x3302;
constexpr std::size_t kCurrentCountersSize = 2330;
constexpr std::size_t kAccumCountersSize = 2465;
constexpr std::size_t kMonitorsSize = 261;
constexpr std::size_t kStatusesSize = 68;
constexpr std::size_t kGarpSize = 8;
constexpr std::size_t kPingSize = 940;

// ---- Counter blocks (0x3000 current, 0x3001 accumulated) -------------------------------

namespace counter_block
{
inline constexpr std::size_t kUpdateAt = 2;  // 16 bits: 0 no new period
inline constexpr std::size_t kSecondsAt = 4; // 32 bits: elapsed seconds
} // namespace counter_block

// The single counter items in block order: at 548 in both blocks, and the
// traffic items that end each block.
inline constexpr std::array<TCounterIndex, 33> kCurrentCounterList{ciInvalidBlock,
                                                                   ciInvalidShDenom,
                                                                   ciAlignMarkerDenom,
                                                                   ciBipErrDenom,
                                                                   ciInvalidBlockDenom,
                                                                   ciTxRateBps,
                                                                   ciTxGoodBytes,
                                                                   ciTxErrorBytes,
                                                                   ciTxGoodFrames,
                                                                   ciTxFcsError,
                                                                   ciTxOversize,
                                                                   ciTxOverFcs,
                                                                   ciTxUndersize,
                                                                   ciTxFragment,
                                                                   ciRxRateBps,
                                                                   ciRxGoodBytes,
                                                                   ciRxErrorBytes,
                                                                   ciRxGoodFrames,
                                                                   ciRxOversize,
                                                                   ciRxOverFcs,
                                                                   ciRxUndersize,
                                                                   ciRxFragment,
                                                                   ciRxFcsError,
                                                                   ciPrbsBitCount,
                                                                   ciPrbsBitDenom,
                                                                   ciPatSyncLoss,
                                                                   ciTxLf,
                                                                   ciRxLF,
                                                                   ciTxRf,
                                                                   ciRxRF,
                                                                   ciErrorSignals,
                                                                   ciPauseFrame,
                                                                   ciTriggerCond};
inline constexpr std::array<TCounterIndex, 32> kAccumCounterList{ciInvalidBlock,
                                                                 ciInvalidShDenom,
                                                                 ciAlignMarkerDenom,
                                                                 ciBipErrDenom,
                                                                 ciInvalidBlockDenom,
                                                                 ciTxGoodBytes,
                                                                 ciTxErrorBytes,
                                                                 ciTxGoodFrames,
                                                                 ciTxOversize,
                                                                 ciTxOverFcs,
                                                                 ciTxUndersize,
                                                                 ciTxFragment,
                                                                 ciTxFcsError,
                                                                 ciRxGoodBytes,
                                                                 ciRxErrorBytes,
                                                                 ciTotalFrameLoss,
                                                                 ciRxGoodFrames,
                                                                 ciRxOversize,
                                                                 ciRxOverFcs,
                                                                 ciRxUndersize,
                                                                 ciRxFragment,
                                                                 ciRxFcsError,
                                                                 ciPrbsBitCount,
                                                                 ciPrbsBitDenom,
                                                                 ciPatSyncLoss,
                                                                 ciTxLf,
                                                                 ciRxLF,
                                                                 ciTxRf,
                                                                 ciRxRF,
                                                                 ciErrorSignals,
                                                                 ciPauseFrame,
                                                                 ciTriggerCond};
inline constexpr std::array<TCounterIndex, 28> kTrafficCounterList{
    ciTxBcastBytes,    ciRxBcastBytes,    ciTxBcastFrames, ciRxBcastFrames, ciTxMcastBytes,  ciRxMcastBytes,
    ciTxMcastFrames,   ciRxMcastFrames,   ciTxMplsFrame,   ciRxMplsFrame,   ciTxPBB,         ciRxPBB,
    ciTxArpRequest,    ciRxArpRequest,    ciTxArpReply,    ciRxArpReply,    ciTxPingRequest, ciRxPingRequest,
    ciTxPingReply,     ciRxPingReply,     ciTxV6NS,        ciRxV6NS,        ciTxV6NA,        ciRxV6NA,
    ciTxV6PingRequest, ciRxV6PingRequest, ciTxV6PingReply, ciRxV6PingReply};

// The items with places: lanes, buckets, and the test-frame part (flows,
// "other", sequence errors, latencies).
inline constexpr std::array<TBlockRun, 18> kCurrentCounterRuns{{
    {8, ciInvalidSh, kLanePlaces, bfCount},
    {188, ciAlignMarker, kLanePlaces, bfCount},
    {368, ciBipErr, kLanePlaces, bfCount},
    {854, ciTxFrameDist, kBucketPlaces, bfCount},
    {926, ciRxFrameDist, kBucketPlaces, bfCount},
    {998, ciTxGapDist, kBucketPlaces, bfCount},
    {1070, ciRxGapDist, kBucketPlaces, bfCount},
    {1142, ciTxTestFrame, kFlowPlaces, bfCount},
    {1286, ciRxTestFrame, kFlowPlaces, bfCount},
    {1430, ciTxTestFrameOther, 1, bfCount},
    {1439, ciRxTestFrameOther, 1, bfCount},
    {1448, ciTxTestBytes, kFlowPlaces, bfCount},
    {1592, ciRxTestBytes, kFlowPlaces, bfCount},
    {1736, ciTxTestBytesOther, 1, bfCount},
    {1745, ciRxTestBytesOther, 1, bfCount},
    {1754, ciSequenceErr, kFlowPlaces, bfCount},
    {1916, ciLatencyCur, kFlowPlaces, bfTime},
    {2060, ciLatencyCurOther, 1, bfTime},
}};
inline constexpr std::array<TBlockRun, 20> kAccumCounterRuns{{
    {8, ciInvalidSh, kLanePlaces, bfCount},       {188, ciAlignMarker, kLanePlaces, bfCount},
    {368, ciBipErr, kLanePlaces, bfCount},        {845, ciTxFrameDist, kBucketPlaces, bfCount},
    {917, ciRxFrameDist, kBucketPlaces, bfCount}, {989, ciTxGapDist, kBucketPlaces, bfCount},
    {1061, ciRxGapDist, kBucketPlaces, bfCount},  {1133, ciTxTestFrame, kFlowPlaces, bfCount},
    {1277, ciRxTestFrame, kFlowPlaces, bfCount},  {1421, ciTxTestFrameOther, 1, bfCount},
    {1430, ciRxTestFrameOther, 1, bfCount},       {1439, ciTxTestBytes, kFlowPlaces, bfCount},
    {1583, ciRxTestBytes, kFlowPlaces, bfCount},  {1727, ciTxTestBytesOther, 1, bfCount},
    {1736, ciRxTestBytesOther, 1, bfCount},       {1745, ciSequenceErr, kFlowPlaces, bfCount},
    {1907, ciLatencyMax, kFlowPlaces, bfTime},    {2051, ciLatencyMin, kFlowPlaces, bfTime},
    {2195, ciLatencyMaxOther, 1, bfTime},         {2204, ciLatencyMinOther, 1, bfTime},
}};

struct TCounterBlockLayout {
    std::uint32_t Block;
    std::size_t Size;
    std::span<const TBlockRun> Runs;
    std::size_t ListAt; // the single items, one after the other
    std::span<const TCounterIndex> List;
    std::size_t TrafficAt; // the traffic items, one after the other, to the end
};
inline constexpr TCounterBlockLayout kCurrentCounterLayout{
    kBlockCurrentCounters, kCurrentCountersSize, kCurrentCounterRuns, 548, kCurrentCounterList, 2078};
inline constexpr TCounterBlockLayout kAccumCounterLayout{
    kBlockAccumCounters, kAccumCountersSize, kAccumCounterRuns, 548, kAccumCounterList, 2213};

// Whether a counter block's parts lie after its head, apart from one another,
// and its traffic items end it.
constexpr bool CounterBlockFits(const TCounterBlockLayout &l)
{
    struct TPart {
        std::size_t Begin, End;
    };
    std::array<TPart, 24> parts{};
    std::size_t n = 0;
    for (const TBlockRun &r : l.Runs)
        parts[n++] = {r.At, r.At + ItemSize(r.Form) * r.Places};
    parts[n++] = {l.ListAt, l.ListAt + kItemSize * l.List.size()};
    parts[n++] = {l.TrafficAt, l.TrafficAt + kItemSize * kTrafficCounterList.size()};
    for (std::size_t i = 0; i < n; ++i) {
        if (parts[i].Begin < counter_block::kSecondsAt + 4 || parts[i].End > l.Size)
            return false;
        for (std::size_t j = i + 1; j < n; ++j)
            if (parts[i].Begin < parts[j].End && parts[j].Begin < parts[i].End)
                return false;
    }
    return parts[n - 1].End == l.Size;
}
static_assert(CounterBlockFits(kCurrentCounterLayout));
static_assert(CounterBlockFits(kAccumCounterLayout));

// ---- Monitor block (0x3100) ----------------------------------------------------------------

inline constexpr std::array<TBlockRun, 11> kMonitorRuns{{
    {4, miMarkerMap, kLanePlaces, bfShort},
    {104, miRelSkew, kLanePlaces, bfShort},
    {204, miTimeStampHH, 1, bfShort},
    {209, miTimeStampMM, 1, bfShort},
    {214, miTimeStampSS, 1, bfShort},
    {219, miTimeStampMS, 1, bfShort},
    {224, miTimeStampUS, 1, bfShort},
    {229, miTimeStampNS, 1, bfShort},
    {234, miTxFrequency, 1, bfCount},
    {243, miTxFrequencyDiff, 1, bfCount},
    {252, miTxDuration, 1, bfCount},
}};

static_assert(kMonitorRuns.back().At + kItemSize == kMonitorsSize);

// ---- Status block (0x3200) ------------------------------------------------------------------

// Four groups of four 32-bit words from byte 4: valid, state, history A,
// history B. Words 0-2 hold the lane statuses siShLock, siAmLock,
// siStability (bit n = lane n), word 3 the single statuses from siLinkStatus
// on (bit 0 = siLinkStatus).
namespace status_block
{
inline constexpr std::size_t kWordsAt = 4;
inline constexpr std::size_t kGroupSize = 16;
inline constexpr std::size_t kWordSize = 4;
inline constexpr std::size_t kGroupCount = 4;
inline constexpr std::size_t kWordCount = 4;
inline constexpr std::size_t kValid = 0;
inline constexpr std::size_t kState = 1;
inline constexpr std::size_t kHistoryA = 2;
inline constexpr std::size_t kHistoryB = 3;
inline constexpr std::size_t kSingleWord = 3;
constexpr std::size_t WordAt(std::size_t group, std::size_t word)
{
    return kWordsAt + kGroupSize * group + kWordSize * word;
}
} // namespace status_block
static_assert(status_block::WordAt(status_block::kGroupCount, 0) == kStatusesSize);
// The bit of a single status in word 3.
constexpr int SingleStatusBit(TStatusIndex index)
{
    return index - siLinkStatus;
}

// ---- GARP/NS count (0x3300) -------------------------------------------------------------------

namespace garp_block
{
inline constexpr std::size_t kValidAt = 2; // 16 bits, bit 0
inline constexpr std::size_t kCountAt = 4; // 32 bits
} // namespace garp_block

// ---- Ping result (0x3302) -----------------------------------------------------------------------

namespace ping_block
{
inline constexpr std::size_t kValidAt = 2;  // 16 bits, bit 0: the totals are valid
inline constexpr std::size_t kStatusAt = 4; // 32 bits, the state in the low byte
inline constexpr std::size_t kTotalsAt = 8; // eight 32-bit totals
inline constexpr std::size_t kTotalCount = 8;
inline constexpr std::size_t kHistoryMaskAt = 40; // 32 bits: bit n = entry n valid
inline constexpr std::size_t kHistoryAt = 44;     // 32 entries
inline constexpr std::size_t kHistoryCount = 32;
inline constexpr std::size_t kEntrySize = 28;
// Inside an entry: the 16 address bytes as sent (IPv4 in the first four),
// then 32-bit words.
inline constexpr std::size_t kAddress = 0;
inline constexpr std::size_t kAddressSize = 16;
inline constexpr std::size_t kSize = 16;
inline constexpr std::size_t kTtl = 20;
inline constexpr std::size_t kTime = 24;
} // namespace ping_block
static_assert(ping_block::kHistoryAt + ping_block::kEntrySize * ping_block::kHistoryCount == kPingSize);

// ---- Resolve and ping records (0x3301) --------------------------------------------------------

namespace arp_block
{
inline constexpr std::uint32_t kItem = 0x3301;
inline constexpr std::size_t kSize = 388;
inline constexpr std::size_t kMaskOffset = 2; // 16 bits: bit n = stream n's record valid
inline constexpr std::size_t kRecordOffset = 4;
inline constexpr std::size_t kRecordSize = 24;
inline constexpr std::size_t kRecordCount = 16;
// Offsets inside a record: 32-bit words but the 6 MAC bytes (2 unused after
// them).
inline constexpr std::size_t kArpState = 0;
inline constexpr std::size_t kMac = 4;
inline constexpr std::size_t kPingState = 12;
inline constexpr std::size_t kPingReplies = 16;
inline constexpr std::size_t kPingRequests = 20;
} // namespace arp_block
static_assert(arp_block::kRecordOffset + arp_block::kRecordSize * arp_block::kRecordCount ==
              arp_block::kSize);

// ---- Transceiver MDIO information (0x3106) and register reads ----------------------------------

// The optical module's record, the same for every application's module.
namespace mdio_block = framework::mdio_block;

// ---- Capture memory (module data item 3) ---------------------------------------------------------

// The capture memory: 2,048 blocks of 64 bytes.
namespace capture_memory
{
inline constexpr std::uint16_t kItem = 3;
inline constexpr std::int32_t kBlockSize = 64;
inline constexpr std::int32_t kMaxBlocks = 2048;
inline constexpr std::int32_t kMaxBytes = kBlockSize * kMaxBlocks; // 131,072
inline constexpr std::int32_t kBlocksPerRead = 16;
// A request: the 16-bit first block and block count. A reply: an 8-byte
// head (16-bit block count at 2, 16-bit total at 6), the data bytes of the
// blocks, then per block an 8-byte control word (most significant byte
// first) and 8 control-bit bytes (byte p's bit at 7 - p % 8 of byte p / 8).
inline constexpr std::size_t kReplyHead = 8;
inline constexpr std::size_t kReplyCountAt = 2;
inline constexpr std::size_t kReplyTotalAt = 6;
inline constexpr std::size_t kControlSize = 16;
inline constexpr std::size_t kReplyBlock = kBlockSize + kControlSize; // 80
} // namespace capture_memory

// The bits of a block's control word: the 6-bit byte positions of a
// preamble (marked by the value 1 in bits 6-7), a frame's first and last
// bytes (each marked by a flag bit), and the events of the frame that ends
// in the block.
namespace capture_control
{
inline constexpr int kPreambleAt = 0;
inline constexpr int kPreambleMark = 6; // two bits
inline constexpr int kMacStartAt = 8;
inline constexpr int kMacStartFlag = 15;
inline constexpr int kMacEndAt = 16;
inline constexpr int kMacEndFlag = 23;
inline constexpr std::uint64_t kPositionMask = 0x3F;
inline constexpr int kFcsErrorBit = 32;
inline constexpr int kUndersizeBit = 33;
inline constexpr int kOversizeBit = 34;
inline constexpr int kMiiErrorBit = 37;
inline constexpr int kLfBit = 38;
inline constexpr int kRfBit = 39;
inline constexpr int kTriggerBit = 63;
} // namespace capture_control

} // namespace ethernet
